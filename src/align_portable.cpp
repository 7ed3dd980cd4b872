// The alignment passes built for portable.
#define CHOICES_FN align_choices_portable
#define PATHS_FN align_paths_portable
#include "alignment_body.inc"
