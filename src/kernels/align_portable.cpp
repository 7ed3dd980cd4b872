// The alignment pass built for portable.
#define CHOICES_FN align_choices_portable
#define CHOICES_LANES 16  // cells a vector iteration takes: its choice bytes' lanes
#include "kernels/alignment_body.inc"
