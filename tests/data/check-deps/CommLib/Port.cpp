#include "Models/Common/Model.h"
