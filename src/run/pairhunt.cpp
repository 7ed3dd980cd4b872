// pairhunt: for each sequence of one genome, its best-scoring match in another.
#include "run/driver.h"

int main(int argc, char** argv) { return run(argc, argv); }
