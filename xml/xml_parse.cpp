#include "xml/xml_parse.h"
