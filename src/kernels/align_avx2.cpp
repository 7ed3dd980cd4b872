// The alignment pass built for avx2.
#define CHOICES_FN align_choices_avx2
#define CHOICES_LANES 32  // 32-bit lanes of a vector
#include "kernels/alignment_body.inc"
