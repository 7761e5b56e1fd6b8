#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv)
{
  // Tests never need a display and never touch the user's settings (each fixture sets HOME).
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
