#include "gps/gps_data.h"
