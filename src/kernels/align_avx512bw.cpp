// The alignment pass built for avx512bw.
#define CHOICES_FN align_choices_avx512bw
#define CHOICES_LANES 64  // 32-bit lanes of a vector
#include "kernels/alignment_body.inc"
