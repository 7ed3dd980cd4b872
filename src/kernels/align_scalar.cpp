// The alignment pass built for scalar: plain loops, not turned into
// vector code.
#define CHOICES_FN align_choices_scalar
#include "kernels/alignment_body.inc"
