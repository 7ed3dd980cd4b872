// The alignment pass built for scalar: plain loops, not turned into
// vector code.
#define CHOICES_FN align_choices_scalar
#define CHOICES_LANES 1  // 32-bit lanes of a vector
#include "kernels/alignment_body.inc"
