#pragma once

// The layer shell's client code, whose generated header names an argument "namespace", a keyword in C++.
#define namespace surface_namespace
#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#undef namespace
