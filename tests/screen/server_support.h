#pragma once
// A real application server with a fresh demo database, started by the test on
// a port the system picks (read from its ready line) and stopped when it ends.
#include "tests/server/server_process.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <stdexcept>

namespace eventos::testing {

class DemoServer {
  public:
    // Throws when the server does not get ready, which fails the test: a
    // skipped test would leave the run green with nothing checked.
    DemoServer() {
        if (!dir_.isValid())
            throw std::runtime_error("no temporary folder for the demo database");
        process_.start(QStringLiteral("sqlite:") + dir_.filePath(QStringLiteral("demo.sqlite")),
                       /*demo=*/true);
    }
    ~DemoServer() {
        try {
            process_.stop();
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
        }
    }
    DemoServer(const DemoServer&) = delete;
    DemoServer& operator=(const DemoServer&) = delete;

    // True once constructed: a server that did not start has thrown.
    bool ready() const { return process_.port() > 0; }
    int port() const { return process_.port(); }

  private:
    QTemporaryDir dir_;
    eventos::servertest::ServerProcess process_;
};

} // namespace eventos::testing
