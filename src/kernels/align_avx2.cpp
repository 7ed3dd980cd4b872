// The alignment pass built for avx2.
#define CHOICES_FN align_choices_avx2
#include "kernels/alignment_body.inc"
