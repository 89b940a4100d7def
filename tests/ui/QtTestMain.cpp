// GoogleTest main for tests that need a QApplication. The application is made
// only when tests run, so that listing them needs no display.
#include <gtest/gtest.h>

#include <QApplication>
#include <memory>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // The browser view shares its drawing context with the widgets.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  std::unique_ptr<QApplication> app;
  if (!::testing::GTEST_FLAG(list_tests)) app = std::make_unique<QApplication>(argc, argv);
  return RUN_ALL_TESTS();
}
