#pragma once

#include <cstddef>

namespace quorvel {

// Asks for transparent huge pages behind the whole 2 MiB pages inside [data, data + size) before
// they are first touched: filling tens of megabytes held in small pages costs several times more on
// a virtual machine. Only a hint; nothing changes where the system does not offer them.
void adviseHugePages(void* data, std::size_t size);

}  // namespace quorvel
