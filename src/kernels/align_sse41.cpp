// The alignment pass built for sse41.
#define CHOICES_FN align_choices_sse41
#include "kernels/alignment_body.inc"
