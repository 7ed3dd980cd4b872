// The alignment pass built for avx512bw.
#define CHOICES_FN align_choices_avx512bw
#include "kernels/alignment_body.inc"
