// zrvl: shows .ZRV and .P pictures on the PC-9801 screen.
#include "cli/run_driver.h"

int main(int argc, char** argv) { run_main(argc, argv); }
