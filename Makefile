# The two front doors: `make run` and `make test`.
BUILD ?= build
JOBS ?= 2
DATA_DIR ?=

.PHONY: run test build deps configure unit-tests ui-tests e2e window-smoke bench clean

run: build
	@if [ -n "$$DISPLAY$$WAYLAND_DISPLAY" ]; then \
	  ./$(BUILD)/lomaru $(if $(DATA_DIR),--data-dir $(DATA_DIR)) || { echo "The window could not open; serving instead."; ./$(BUILD)/lomaru --serve $(if $(DATA_DIR),--data-dir $(DATA_DIR)); }; \
	else \
	  echo "No display found: serving the interface for a browser instead."; \
	  ./$(BUILD)/lomaru --serve $(if $(DATA_DIR),--data-dir $(DATA_DIR)); \
	fi

deps:
	@tools/install-deps.sh

$(BUILD)/CMakeCache.txt: | deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

configure: $(BUILD)/CMakeCache.txt

build: deps configure
	cmake --build $(BUILD) -j$(JOBS)

test: build
	@tools/run-tests.sh $(BUILD)

bench: build
	cmake --build $(BUILD) -j$(JOBS) --target benchmarks
	@tools/run-benchmarks.sh $(BUILD)

clean:
	rm -rf $(BUILD)
