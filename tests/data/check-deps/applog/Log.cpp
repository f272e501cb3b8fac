#include "platform/paths/Paths.h"
#include <QWidget>
#include <QtCore/qglobal.h>
