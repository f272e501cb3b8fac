#include "Model.h"
#include "QtWidgets/QWidget"
