// The diagonal kernel built for portable: 16 lanes of 8 bits per vector.
#define KERNEL_FN diag_kernel_portable
#define VECTOR_BYTES 16
#include "kernels/kernel_body.inc"
