#include "CommLib/Port.h"
#include "Models/Common/Model.h"
#include <QImage>
