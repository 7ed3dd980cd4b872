// The alignment pass built for sse41.
#define CHOICES_FN align_choices_sse41
#define CHOICES_LANES 16  // cells a vector iteration takes: its choice bytes' lanes
#include "kernels/alignment_body.inc"
