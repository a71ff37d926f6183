// placeholder
#include "search.h"
