// Guards made and destroyed on 32 threads while other threads read, write and sign under guards
// of their own. The interposed Initialize and Terminate (support/parser_calls.hpp) prove that no
// two of those calls ever overlap and that every Initialize is balanced by a Terminate; the
// workers check every result. Run under ThreadSanitizer in CI.
#include <quendel/attribute_reader.hpp>
#include <quendel/id_generator.hpp>
#include <quendel/readers.hpp>
#include <quendel/signing.hpp>
#include <quendel/writers.hpp>
#include <quendel/xerces_initializer_guard.hpp>

#include "support/dom.hpp"
#include "support/parser_calls.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

using quendel::XercesInitializerGuard;
using quendel::test::Dom;
using quendel::test::parserCalls;

constexpr int kGuardThreads = 32;
constexpr int kGuardsPerThread = 500;
constexpr int kWorkerThreads = 8;
constexpr int kRoundsPerWorker = 60;

// One round of a worker: everything it touches is its own, under its own guard.
// Returns the number of wrong results.
int workRound(int worker, int round) {
  XercesInitializerGuard guard;
  const std::string id = std::to_string(worker) + "-" + std::to_string(round);
  const std::u16string wide(id.begin(), id.end());
  const auto dom = Dom::parse("<r n='" + id + "'>\n  <t>text " + id + "</t>\n  <b> true</b>\n</r>");
  int wrong = 0;

  std::u16string attribute;
  quendel::DOMAttributeReader(dom->root())(u"n", attribute);
  if (attribute != wide) ++wrong;

  const xercesc::DOMNode* cursor = quendel::eatSpace(dom->root()->getFirstChild());
  const auto* t = static_cast<const xercesc::DOMElement*>(cursor);
  std::u16string text;
  quendel::readFromDOM(text, t->getFirstChild());
  if (text != u"text " + wide) ++wrong;
  cursor = quendel::eatSpace(cursor->getNextSibling());
  bool flag = false;
  quendel::readFromDOM(flag, cursor->getFirstChild());
  if (!flag) ++wrong;
  if (quendel::eatSpace(cursor->getNextSibling()) != nullptr) ++wrong;

  xercesc::DOMElement* out = dom->element(u"out");
  quendel::writeToDOM(out, wide);
  quendel::writeToDOM(out, round % 2 == 0);
  quendel::readFromDOM(text, out->getFirstChild());
  if (text != wide + (round % 2 == 0 ? u"true" : u"false")) ++wrong;

  const std::string signature = quendel::signContent("content " + id, "key");
  if (signature.size() != quendel::kSignatureLength ||
      !quendel::verifyContent("content " + id, "key", signature)) {
    ++wrong;
  }
  if (quendel::verifyContent("content " + id, "another key", signature)) ++wrong;

  quendel::IDGenerator ids;
  const std::string safe = std::to_string(worker) + "_" + std::to_string(round);
  if (ids(id) != safe) ++wrong;
  if (ids(id) != safe + "1") ++wrong;
  if (ids() != "__quendel_auto_id_2") ++wrong;
  return wrong;
}

TEST(Concurrency, GuardsOnManyThreadsWhileOthersWork) {
  const long initialize0 = parserCalls().initializeCalls;
  const long terminate0 = parserCalls().terminateCalls;
  const long overlaps0 = parserCalls().overlaps;

  std::atomic<bool> go{false};
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kGuardThreads; ++t) {
    threads.emplace_back([&] {
      while (!go) std::this_thread::yield();
      for (int i = 0; i < kGuardsPerThread; ++i) XercesInitializerGuard guard;
    });
  }
  for (int w = 0; w < kWorkerThreads; ++w) {
    threads.emplace_back([&, w] {
      while (!go) std::this_thread::yield();
      for (int round = 0; round < kRoundsPerWorker; ++round) wrong += workRound(w, round);
    });
  }
  go = true;
  for (std::thread& t : threads) t.join();

  const long initializes = parserCalls().initializeCalls - initialize0;
  EXPECT_EQ(initializes, kGuardThreads * kGuardsPerThread + kWorkerThreads * kRoundsPerWorker);
  EXPECT_EQ(parserCalls().terminateCalls - terminate0, initializes);
  EXPECT_EQ(parserCalls().overlaps - overlaps0, 0);
  EXPECT_EQ(wrong, 0);
}

}  // namespace
