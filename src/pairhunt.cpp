// pairhunt: for each sequence of one genome, its best-scoring match in another.
#include "driver.h"
#include "platform.h"

int main(int argc, char** argv) { return run(expand_response_files(argc, argv)); }
