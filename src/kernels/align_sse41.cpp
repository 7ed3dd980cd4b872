// The alignment pass built for sse41.
#define CHOICES_FN align_choices_sse41
#define CHOICES_LANES 16  // 32-bit lanes of a vector
#include "kernels/alignment_body.inc"
