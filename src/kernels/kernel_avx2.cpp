// The diagonal kernel built for avx2: 32 lanes of 8 bits per vector.
#define KERNEL_FN diag_kernel_avx2
#define VECTOR_BYTES 32
#include "kernels/kernel_body.inc"
