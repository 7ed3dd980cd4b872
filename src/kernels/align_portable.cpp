// The alignment pass built for portable.
#define CHOICES_FN align_choices_portable
#define CHOICES_LANES 16  // 32-bit lanes of a vector
#include "kernels/alignment_body.inc"
