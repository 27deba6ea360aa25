// The benchmark program: one Xerces-C initialisation around the whole run, so that every guard the
// benchmarks make is a nested one and every DOM call has a live parser.
#include "documents.hpp"
#include "pairs.hpp"

#include <benchmark/benchmark.h>

#include <xercesc/util/PlatformUtils.hpp>

int main(int argc, char** argv) {
  xercesc::XMLPlatformUtils::Initialize();
  int status = 0;
  {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
      status = 1;
    } else {
      quendel::bench::registerReaderPairs();
      quendel::bench::registerBindingPairs();
      quendel::bench::registerGuardPairs();
      quendel::bench::registerIdPairs();
      quendel::bench::registerSigningPairs();
      quendel::bench::registerDocumentPairs();
      quendel::bench::registerDatatypePairs();
#ifdef QUENDEL_BENCH_GENERATED
      quendel::bench::registerGeneratedPairs();
#endif
      quendel::bench::registerBenchmarks();
      benchmark::RunSpecifiedBenchmarks();
    }
    benchmark::Shutdown();
    quendel::bench::releaseDocuments();
#ifdef QUENDEL_BENCH_GENERATED
    quendel::bench::releaseGeneratedDocuments();
#endif
  }
  xercesc::XMLPlatformUtils::Terminate();
  return status;
}
