#pragma once
#include <QImage>
#include <QtGui/QPainter>
