// The alignment pass built for avx512bw.
#define CHOICES_FN align_choices_avx512bw
#define CHOICES_LANES 64  // cells a vector iteration takes: its choice bytes' lanes
#include "kernels/alignment_body.inc"
