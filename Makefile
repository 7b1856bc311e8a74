# The two entry points a newcomer needs: `make run` and `make test`.
BUILD_DIR := build

.PHONY: run test build configure deps test-deps

deps:
	@scripts/install-deps.sh

# The test tools (mingw-w64, Wine) come before the configure, which looks for them.
test-deps:
	@scripts/install-deps.sh --tests

configure:
	@if [ ! -f $(BUILD_DIR)/build.ninja ]; then \
	  echo "make: configuring the build in $(BUILD_DIR)/"; cmake --preset default; fi

build: deps configure
	@echo "make: building everything (client, engine, development backend, tests, benchmarks)"
	@cmake --build --preset default

test: test-deps build
	@echo "make test: running the test suite"
	@ctest --preset default

# Only what the run needs: the client with the engine it loads, and the development backend.
run: deps configure
	@echo "make run: building the client, the development engine and the development backend"
	@cmake --build --preset default --target velmora_run_parts
	@echo "make run: starting the development backend and the client"
	@scripts/run-dev.sh
