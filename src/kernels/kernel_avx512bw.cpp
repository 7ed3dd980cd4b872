// The diagonal kernel built for avx512bw: 64 lanes of 8 bits per vector.
#define KERNEL_FN diag_kernel_avx512bw
#define VECTOR_BYTES 64
#include "kernels/kernel_body.inc"
