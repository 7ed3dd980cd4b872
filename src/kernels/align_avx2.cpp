// The alignment pass built for avx2.
#define CHOICES_FN align_choices_avx2
#define CHOICES_LANES 32  // cells a vector iteration takes: its choice bytes' lanes
#include "kernels/alignment_body.inc"
