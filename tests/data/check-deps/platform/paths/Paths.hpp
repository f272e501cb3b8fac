#include "../codepage/CodePage.h"
#include "Models/Common/Model.h"
#include "Paths.h"
#include <string>
