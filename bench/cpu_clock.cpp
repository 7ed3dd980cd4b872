// Prints this core's clock in GHz, for bench/run.sh.
#include <cstdio>

#include "clock.h"

int main() {
    std::printf("%.2f\n", measured_ghz());
    return 0;
}
