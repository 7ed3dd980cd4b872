// The alignment pass built for portable.
#define CHOICES_FN align_choices_portable
#include "kernels/alignment_body.inc"
