// The library's two exported calls (qibill.h) and its work thread.
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

#include "qibill/bill_run.h"
#include "qibill/qibill.h"

namespace {

std::mutex g_mu;
std::thread* g_worker = nullptr;
std::atomic<bool> g_stop{false};

void Work(std::string commandLine, bool tell_host) {
  // Signals are the host's: none is ever delivered to this thread (nor to
  // the engine's timer thread, which inherits this mask).
  sigset_t mask;
  sigemptyset(&mask);
  for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGUSR1}) sigaddset(&mask, sig);
  pthread_sigmask(SIG_BLOCK, &mask, nullptr);
  int status = bill::RunBilling(commandLine, g_stop);
  if (tell_host) {
    union sigval value;
    value.sival_int = status;
    sigqueue(getpid(), SIGUSR1, value);
  }
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void BillStart(const char* commandLine) {
  std::lock_guard<std::mutex> lk(g_mu);
  if (g_worker != nullptr) {
    std::fprintf(stderr, "Billing is running already; it was not started again.\n");
    return;
  }
  sigset_t current;
  pthread_sigmask(SIG_BLOCK, nullptr, &current);
  bool tell_host = sigismember(&current, SIGUSR1) == 1;
  g_stop = false;
  g_worker = new std::thread(Work, std::string(commandLine != nullptr ? commandLine : ""), tell_host);
}

extern "C" __attribute__((visibility("default"))) void BillEnd(void) {
  std::lock_guard<std::mutex> lk(g_mu);
  if (g_worker == nullptr) return;
  g_stop = true;
  g_worker->join();
  delete g_worker;
  g_worker = nullptr;
}
