#include "window/StudioMenuTarget3.h"
