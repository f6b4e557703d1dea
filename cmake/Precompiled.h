// Headers that most sources of a library parse, compiled once per library
// (CMake's precompiled headers; see calidrex_precompile in Calidrex.cmake).
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// A library that uses Qt only at its edges (the crash library) takes the
// standard headers alone: Qt's keywords (slots, signals, emit) stay free there.
#if defined(QT_CORE_LIB) && !defined(CALIDREX_PCH_STANDARD_ONLY)
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#endif
#if defined(QT_GUI_LIB) && !defined(CALIDREX_PCH_STANDARD_ONLY)
#include <QColor>
#include <QFont>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#endif
#if defined(QT_WIDGETS_LIB) && !defined(CALIDREX_PCH_STANDARD_ONLY)
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>
#endif
#if defined(GTEST_HAS_PTHREAD)
#include <gtest/gtest.h>
#endif
