# Front door: `make run` and `make test` install what is missing, build, then run.
BUILD_DIR ?= build
BENCH_DIR ?= build-bench
PACKAGE_DIR ?= build-package
CMAKE_FLAGS ?=
ARGS ?=

ifeq ($(CI),true)
CMAKE_FLAGS += -DQUORVEL_WERROR=ON
endif

.PHONY: all deps configure build run test bench package package-check clean

all: build

deps:
	scripts/install-deps

configure: deps
	cmake -S . -B $(BUILD_DIR) -G Ninja $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD_DIR)

run: build
	$(BUILD_DIR)/src/app/quorvel $(ARGS)

test: build
	scripts/run-tests $(BUILD_DIR)

bench: deps
	cmake -S . -B $(BENCH_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORVEL_TESTS=OFF -DQUORVEL_BENCH=ON $(CMAKE_FLAGS)
	cmake --build $(BENCH_DIR)
	scripts/run-benchmarks $(BENCH_DIR)

# The package installs under /usr, so paths baked into the programs are configured for it.
package: deps
	cmake -S . -B $(PACKAGE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr -DQUORVEL_TESTS=OFF $(CMAKE_FLAGS)
	cmake --build $(PACKAGE_DIR)
	cd $(PACKAGE_DIR) && cpack
	cp $(PACKAGE_DIR)/quorvel_*.deb .

# Installs the package with apt-get and runs the installed program's self-tests (CI does this).
package-check: package
	scripts/check-package

clean:
	rm -rf $(BUILD_DIR) $(BENCH_DIR) $(PACKAGE_DIR) quorvel_*.deb
