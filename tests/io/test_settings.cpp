// Command line: options into settings, usage errors and their exit statuses.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/text.h"
#include "io/settings.h"

using namespace ranvik::detail;

namespace {

// A second, literal copy of the usage text, so that a change of usageText has to be made here as
// well. In a raw string the backslashes are characters of the text, and there is no newline in it:
// the tests that look at printed output add one.
const char* const kUsage =
    R"(Usage :: ./ranvik [-file <file name>] [-greedy] [-separe] [-runs <nb runs>] [-s <number>] [-trace] \[-save_solution <file name>] [-no_solution] [-no_improve] [-no_pullup] [-no_swaps]\[-sep_runs <nb runs>] [-max_time_sep <duration>] [-flushes <nb flushes>] \[-per_choice_AB <per>] [-per_chrand_C <per>] \[-ratios <min> <max>] [-threshold <per>] [-eval <mode>] \[-greedy] [-separe])";

// Handed to the parser as the seed to use when no -s is given, which lets the tests tell an
// untouched seed from one set by an option.
const uint64_t kDefaultSeed = 123456789;

// Returns the whole content of a stream from its beginning and closes it, so the caller must not
// use f afterwards. The rewind is what makes text just written to a temporary file readable.
std::string drain(std::FILE* f) {
  std::fflush(f);
  std::rewind(f);
  std::string s;
  appendStream(f, s);
  std::fclose(f);
  return s;
}

// An absent file gives "<missing>" and an empty one "", so a test can tell a file that was created
// from one that was not.
std::string readFile(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "r");
  if (f == nullptr) return "<missing>";
  return drain(f);
}

// Replaces a previous content. The assertion ends only this function when the file cannot be
// opened; the calling test goes on with a failure recorded.
void writeFile(const std::string& path, const std::string& text) {
  std::FILE* f = std::fopen(path.c_str(), "w");
  ASSERT_NE(f, nullptr) << path;
  std::fputs(text.c_str(), f);
  std::fclose(f);
}

// The outcome of one parse, with both output streams captured. Closes the
// streams the parse opened.
struct Parsed {
  CommandLine cl;
  std::string out, err;
  // Standard output belongs to the test program, so a stream is left open when its flag says that
  // it is stdout. A copy of a Parsed would close the same streams a second time, which is why
  // parse fills one by reference.
  ~Parsed() {
    if (cl.input) std::fclose(cl.input);
    if (cl.fileSolution && !cl.solutionToStdout) std::fclose(cl.fileSolution);
    if (cl.fileOrder && !cl.orderToStdout) std::fclose(cl.fileOrder);
    if (cl.fileDot && !cl.dotToStdout) std::fclose(cl.fileDot);
  }
};

void parse(Parsed& p, const std::vector<std::string>& words) {
  std::vector<const char*> argv = {"ranvik"};
  for (const auto& w : words) argv.push_back(w.c_str());
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  p.cl = parseCommandLine(static_cast<int>(argv.size()), argv.data(), kDefaultSeed, out, err);
  p.out = drain(out);
  p.err = drain(err);
}

// Brackets keep an empty word or a blank inside a word visible in a failure trace: {"-runs", ""}
// becomes "[-runs][]".
std::string join(const std::vector<std::string>& words) {
  std::string s;
  for (const auto& w : words) s += "[" + w + "]";
  return s;
}

class CommandLineFiles : public ::testing::Test {
 protected:
  // mkdtemp writes the final name over the X's, so the template has to be a local array and not a
  // string literal. Each test gets a directory of its own, and absolute names in it keep working
  // when a test changes the current directory.
  void SetUp() override {
    char tmpl[] = "/tmp/ranvik-settings-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
  }
  void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }
  std::string dir;
};

TEST(CommandLine, UsageTextIsExact) { EXPECT_STREQ(usageText, kUsage); }

TEST(CommandLine, NoArgumentsGivesTheDefaults) {
  Parsed p;
  parse(p, {});
  const Settings& s = p.cl.settings;
  // -1 means that the parse has not ended the program and the run may go on. The tests below meet
  // the other values: 0 after a help text, 1 for a file that cannot be opened or would be
  // destroyed, 2 for bad words.
  EXPECT_EQ(p.cl.exitStatus, -1);
  EXPECT_EQ(p.out, "");
  EXPECT_EQ(p.err, "");
  EXPECT_EQ(p.cl.input, nullptr);
  EXPECT_EQ(p.cl.fileSolution, nullptr);
  EXPECT_EQ(p.cl.last_name, "");
  EXPECT_EQ(s.budget.seed, kDefaultSeed);
  EXPECT_EQ(s.budget.nb_runs, 100000);
  EXPECT_EQ(s.budget.time_limit, 30);
  EXPECT_EQ(s.methods.algo, BuildMethod::hybrid);
  EXPECT_EQ(s.methods.noSwapsInFirstRuns, 0);
  EXPECT_EQ(s.limits.timeWithNoSwaps, 50);
  EXPECT_EQ(s.separators.depthThreshold, 1);
  EXPECT_FALSE(p.cl.trace);
  // Stays false until -save_solution names a destination, as the tests of that option show;
  // -no_solution after it turns the printing off again.
  EXPECT_FALSE(p.cl.printSolution);
  EXPECT_FALSE(p.cl.progress);
  EXPECT_EQ(s.improvement.searchEjectionsInCriticalBranch, 1);
  EXPECT_EQ(s.improvement.pullUpIndependentSubtrees, 1);
  EXPECT_EQ(s.improvement.maxMakeEjectionsRestarts, 10);
  EXPECT_EQ(s.improvement.maxEjections, 5);
  EXPECT_EQ(s.improvement.maxEjectionsSearches, 11111);
  EXPECT_EQ(s.separators.nbRunsSeparation, 30);
  EXPECT_EQ(s.separators.maxTimeSeparation, 30);
  EXPECT_EQ(s.separators.nbFlushes, 101);
  EXPECT_EQ(s.separators.ratioMin, 5);
  EXPECT_EQ(s.separators.ratioMax, 55);
  EXPECT_EQ(s.separators.perForceChoiceNotInC, -1);
  EXPECT_EQ(s.separators.perChooseInCAtRandom, 1);
  EXPECT_EQ(s.separators.modeEvalSeparator, 2);
  EXPECT_DOUBLE_EQ(s.separators.coeffHeightNbEdges, 2.0);
  EXPECT_EQ(s.separators.separatorJustMemoSizeMin, 10000);
  EXPECT_EQ(s.limits.maxMemory, 64);
  EXPECT_EQ(s.limits.maxDepthGreedy, 777);
}

TEST(CommandLine, OptionsSetTheirSettingsLaterOnesWin) {
  using Check = std::function<void(const Settings&)>;
  // One command line and a function that looks at the settings it produced. The loop below also
  // requires that the parse goes on and prints nothing, so each row must be a valid line.
  struct Case {
    std::vector<std::string> words;
    Check check;
  };
  // Times are compared exactly: ".000001" has to give the very double that 1e-6 is, not one close
  // to it. Six decimals are the finest accepted; a seventh digit is refused in the test of bad
  // words. A sign and a bare point at either end are allowed.
  const std::vector<Case> cases = {
      {{"-runs", "50"}, [](const Settings& s) { EXPECT_EQ(s.budget.nb_runs, 50); }},
      {{"-time", "7"}, [](const Settings& s) { EXPECT_EQ(s.budget.time_limit, 7); }},
      // Time limits in decimal seconds, to the microsecond; negative ones as before.
      {{"-time", "0.5"}, [](const Settings& s) { EXPECT_EQ(s.budget.time_limit, 0.5); }},
      {{"-time", "2.25"}, [](const Settings& s) { EXPECT_EQ(s.budget.time_limit, 2.25); }},
      {{"-time", ".000001"}, [](const Settings& s) { EXPECT_EQ(s.budget.time_limit, 1e-6); }},
      {{"-time", "+3."}, [](const Settings& s) { EXPECT_EQ(s.budget.time_limit, 3); }},
      {{"-time", "-1"}, [](const Settings& s) { EXPECT_EQ(s.budget.time_limit, -1); }},
      {{"-time", "99999999999"}, [](const Settings& s) { EXPECT_EQ(s.budget.time_limit, 99999999999.0); }},
      {{"-wall", "1.5"},
       [](const Settings& s) {
         // The wall limit has a field of its own: setting it leaves the other limit at its default
         // of 30.
         EXPECT_EQ(s.budget.wall_limit, 1.5);
         EXPECT_EQ(s.budget.time_limit, 30);
       }},
      {{"-wall", "2", "-wall", "0"}, [](const Settings& s) { EXPECT_EQ(s.budget.wall_limit, 0); }},
      {{"-auto"},
       [](const Settings& s) {
         // One word that writes two settings. As words are applied in order, "-runs 50 -auto" ends
         // with 10000 runs and "-auto -runs 50" with 50.
         EXPECT_EQ(s.methods.noSwapsInFirstRuns, 1);
         EXPECT_EQ(s.budget.nb_runs, 10000);
       }},
      {{"-auto", "-runs", "50"},
       [](const Settings& s) {
         EXPECT_EQ(s.budget.nb_runs, 50);
         // The later -runs takes back only the number of runs; the other half of -auto remains in
         // force.
         EXPECT_EQ(s.methods.noSwapsInFirstRuns, 1);
       }},
      {{"-runs", "50", "-auto"}, [](const Settings& s) { EXPECT_EQ(s.budget.nb_runs, 10000); }},
      {{"-no_improve"},
       [](const Settings& s) {
         // Clears both flags at once; -no_pullup and -no_swaps in the next rows clear one each and
         // must leave the other at 1.
         EXPECT_EQ(s.improvement.searchEjectionsInCriticalBranch, 0);
         EXPECT_EQ(s.improvement.pullUpIndependentSubtrees, 0);
       }},
      {{"-no_pullup"},
       [](const Settings& s) {
         EXPECT_EQ(s.improvement.searchEjectionsInCriticalBranch, 1);
         EXPECT_EQ(s.improvement.pullUpIndependentSubtrees, 0);
       }},
      {{"-no_swaps"},
       [](const Settings& s) {
         EXPECT_EQ(s.improvement.searchEjectionsInCriticalBranch, 0);
         EXPECT_EQ(s.improvement.pullUpIndependentSubtrees, 1);
       }},
      {{"-sep_runs", "1"}, [](const Settings& s) { EXPECT_EQ(s.separators.nbRunsSeparation, 1); }},
      {{"-max_time_sep", "0"}, [](const Settings& s) { EXPECT_EQ(s.separators.maxTimeSeparation, 0); }},
      {{"-per_choice_AB", "40"}, [](const Settings& s) { EXPECT_EQ(s.separators.perForceChoiceNotInC, 40); }},
      {{"-per_choice_AB", "-1"}, [](const Settings& s) { EXPECT_EQ(s.separators.perForceChoiceNotInC, -1); }},
      {{"-per_chrand_C", "0"}, [](const Settings& s) { EXPECT_EQ(s.separators.perChooseInCAtRandom, 0); }},
      {{"-flushes", "1"}, [](const Settings& s) { EXPECT_EQ(s.separators.nbFlushes, 1); }},
      {{"-ratios", "10", "60"},
       [](const Settings& s) {
         EXPECT_EQ(s.separators.ratioMin, 10);
         EXPECT_EQ(s.separators.ratioMax, 60);
       }},
      {{"-ratios", "1", "99"},
       [](const Settings& s) {
         EXPECT_EQ(s.separators.ratioMin, 1);
         EXPECT_EQ(s.separators.ratioMax, 99);
       }},
      {{"-ratios", "99", "99"},
       [](const Settings& s) {
         EXPECT_EQ(s.separators.ratioMin, 99);
         EXPECT_EQ(s.separators.ratioMax, 99);
       }},
      {{"-threshold", "0"}, [](const Settings& s) { EXPECT_EQ(s.separators.depthThreshold, 0); }},
      {{"-eval", "3"}, [](const Settings& s) { EXPECT_EQ(s.separators.modeEvalSeparator, 3); }},
      {{"-tree_height_eval", "250"},
       [](const Settings& s) {
         // The argument is in hundredths, 250 giving the coefficient 2.5, and the option also
         // switches the evaluation to mode 1.
         EXPECT_EQ(s.separators.modeEvalSeparator, 1);
         EXPECT_DOUBLE_EQ(s.separators.coeffHeightNbEdges, 2.5);
       }},
      {{"-tree_height_eval", "250", "-eval", "3"},
       [](const Settings& s) {
         // A later -eval takes over the mode but does not reset the coefficient, which keeps the
         // 2.5 written before it.
         EXPECT_EQ(s.separators.modeEvalSeparator, 3);
         EXPECT_DOUBLE_EQ(s.separators.coeffHeightNbEdges, 2.5);
       }},
      {{"-greedy"}, [](const Settings& s) { EXPECT_EQ(s.methods.algo, BuildMethod::greedy); }},
      {{"-greedy", "-separe"}, [](const Settings& s) { EXPECT_EQ(s.methods.algo, BuildMethod::separators); }},
      {{"-separe", "-greedy"}, [](const Settings& s) { EXPECT_EQ(s.methods.algo, BuildMethod::greedy); }},
      {{"-greedy", "-hybrid"}, [](const Settings& s) { EXPECT_EQ(s.methods.algo, BuildMethod::hybrid); }},
      {{"-hybrid", "-separe"}, [](const Settings& s) { EXPECT_EQ(s.methods.algo, BuildMethod::separators); }},
      {{"-runs", "+12", "-runs", "-4"}, [](const Settings& s) { EXPECT_EQ(s.budget.nb_runs, -4); }},
      {{"-threads", "0"}, [](const Settings& s) { EXPECT_EQ(s.budget.threads, 0); }},
      {{"-threads", "8", "-threads", "1024"}, [](const Settings& s) { EXPECT_EQ(s.budget.threads, 1024); }},
      {{"-flow_min", "0"},
       [](const Settings& s) {
         // A minimum of 0 is an ordinary value and does not switch the flow off; that takes
         // -no_flow.
         EXPECT_EQ(s.flow.flowMin, 0);
         EXPECT_EQ(s.methods.useFlow, 1);
       }},
      {{"-no_flow", "-flow_min", "50"},
       [](const Settings& s) {
         EXPECT_EQ(s.flow.flowMin, 50);
         // Setting a parameter of the flow does not switch it on again after -no_flow: the two
         // options write separate fields, whatever their order.
         EXPECT_EQ(s.methods.useFlow, 0);
       }},
      {{"-flow_eval", "0"}, [](const Settings& s) { EXPECT_EQ(s.flow.flowEval, FlowScore::ratio); }},
      {{"-flow_small", "0", "-flow_small", "1"},
       [](const Settings& s) { EXPECT_EQ(s.flow.flowSmall, FlowSmall::all); }},
      {{"-anneal", "0"}, [](const Settings& s) { EXPECT_EQ(s.annealing.annealShare, 0); }},
      {{"-anneal", "90"}, [](const Settings& s) { EXPECT_EQ(s.annealing.annealShare, 90); }},
      {{"-anneal_max", "1000"}, [](const Settings& s) { EXPECT_EQ(s.annealing.annealMaxVertices, 1000); }},
      {{"-anneal_walk", "1000"}, [](const Settings& s) { EXPECT_EQ(s.annealing.annealWalkMax, 1000); }},
      {{"-flow_full_cap", "-no_hurry", "-no_pendant", "-no_top_chain", "-exact_keep_share", "-anneal_full_walks",
        "-anneal_keep_share"},
       [](const Settings& s) {
         // Seven switches given together clear seven fields. The row shows that none of them
         // undoes another, not which switch clears which field; the test of the rows further down
         // handles the switches one at a time.
         EXPECT_EQ(s.ablation.flowEarlyGiveUp, 0);
         EXPECT_EQ(s.ablation.hurryFirstTree, 0);
         EXPECT_EQ(s.ablation.pendantTrees, 0);
         EXPECT_EQ(s.ablation.topChainExact, 0);
         EXPECT_EQ(s.ablation.bottomUpYields, 0);
         EXPECT_EQ(s.ablation.annealShortWalks, 0);
         EXPECT_EQ(s.ablation.annealLends, 0);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(join(c.words));
    Parsed p;
    parse(p, c.words);
    EXPECT_EQ(p.cl.exitStatus, -1);
    EXPECT_EQ(p.out, "");
    EXPECT_EQ(p.err, "");
    c.check(p.cl.settings);
  }
}

// The output switches set the program's outputs, not the settings of the engines.
TEST(CommandLine, OutputSwitchesSetTheProgramsOutputs) {
  struct Case {
    std::vector<std::string> words;
    // The rows below are filled by position, so the order trace, printSolution, progress matters.
    bool trace, printSolution, progress;
  };
  const std::vector<Case> cases = {
      {{"-trace"}, true, false, false},
      {{"-progress"}, false, false, true},
      {{"-no_solution"}, false, false, false},
      {{"-trace", "-progress", "-no_solution"}, true, false, true},
  };
  // The baseline of a parse without words. Comparing whole Settings with it shows that the
  // switches write nothing there, including fields this test does not know by name.
  Parsed none;
  parse(none, {});
  for (const auto& c : cases) {
    SCOPED_TRACE(join(c.words));
    Parsed p;
    parse(p, c.words);
    EXPECT_EQ(p.cl.exitStatus, -1);
    EXPECT_EQ(p.cl.trace, c.trace);
    EXPECT_EQ(p.cl.printSolution, c.printSolution);
    EXPECT_EQ(p.cl.progress, c.progress);
    EXPECT_TRUE(p.cl.settings == none.cl.settings);
  }
}

// The seed stored is compared between command lines, never with the number given, so the test does
// not depend on how the number is turned into a seed. Equal results for "5 then 9" and "9" show
// that the earlier one leaves no trace, and 0 counts as a seed given, not as a request for the
// default.
TEST(CommandLine, SeedFollowsTheLastS) {
  Parsed a, b, c, d;
  parse(a, {"-s", "5", "-s", "9"});
  parse(b, {"-s", "9"});
  parse(c, {"-s", "5"});
  parse(d, {"-s", "0"});
  EXPECT_EQ(a.cl.settings.budget.seed, b.cl.settings.budget.seed);
  EXPECT_NE(a.cl.settings.budget.seed, c.cl.settings.budget.seed);
  EXPECT_NE(b.cl.settings.budget.seed, kDefaultSeed);
  EXPECT_NE(d.cl.settings.budget.seed, kDefaultSeed);
}

TEST(CommandLine, BadWordsPrintTheUsageAndEndWithStatusTwo) {
  struct Case {
    std::vector<std::string> words;
    std::string named;  // what the error line must mention
  };
  // A word after an option that needs an argument is taken as that argument, even when it looks
  // like an option: "-runs -trace" complains about -trace as a number. Conversely -trace takes
  // nothing, so the 12 after it is read as an unknown option. For -ratios each side has to be in
  // 1..99 and the first not above the second: 99 99 passes, 60 50 does not.
  const std::vector<Case> cases = {
      {{"-foo"}, "-foo"},
      {{"-trace", "12"}, "12"},
      {{"-Trace"}, "-Trace"},
      {{""}, "''"},
      {{"-runs"}, "-runs"},
      {{"-runs", "abc"}, "abc"},
      {{"-runs", "-trace"}, "-trace"},
      {{"-runs", "12x"}, "12x"},
      {{"-runs", " 12"}, "-runs"},
      {{"-runs", "1.5"}, "1.5"},
      {{"-runs", ""}, "-runs"},
      {{"-runs", "99999999999"}, "99999999999"},
      {{"-s", "seven"}, "seven"},
      {{"-time", "-"}, "-time"},
      {{"-time", "x"}, "option -time: 'x' is not a number"},
      {{"-time", "1e3"}, "option -time: '1e3' is not a number"},
      {{"-time", "inf"}, "'inf' is not a number"},
      {{"-time", "nan"}, "'nan' is not a number"},
      {{"-time", "0.1234567"}, "'0.1234567' is not a number"},
      {{"-time", "1.5.2"}, "'1.5.2' is not a number"},
      {{"-time", "."}, "'.' is not a number"},
      {{"-time", " 1"}, "-time"},
      {{"-time", ""}, "-time"},
      {{"-time"}, "option -time needs an argument"},
      {{"-wall"}, "option -wall needs an argument"},
      {{"-wall", "1s"}, "option -wall: '1s' is not a number"},
      {{"-max_time_sep", "0.5"}, "'0.5' is not a whole decimal number"},
      {{"-tree_height_eval", "2.5"}, "2.5"},
      {{"-ratios", "5"}, "-ratios"},
      {{"-ratios", "5", "x"}, "x"},
      {{"-ratios", "x", "5"}, "x"},
      {{"-ratios", "0", "0"}, "between 1 and 99"},
      {{"-ratios", "100", "100"}, "between 1 and 99"},
      {{"-ratios", "5", "100"}, "between 1 and 99"},
      {{"-ratios", "-5", "55"}, "-ratios"},
      {{"-ratios", "60", "50"}, "the smallest side 60 is above the largest 50"},
      {{"-sep_runs", "0"}, "-sep_runs"},
      {{"-flushes", "0"}, "-flushes"},
      {{"-flushes", "-3"}, "-flushes"},
      {{"-file"}, "-file"},
      {{"-save_solution"}, "-save_solution"},
      {{"-runs", "5", "-eval"}, "-eval"},
      {{"-threads"}, "-threads"},
      {{"-threads", "-1"}, "-threads"},
      {{"-threads", "1025"}, "0..1024"},
      {{"-threads", "two"}, "two"},
      {{"-flow_min"}, "-flow_min"},
      {{"-flow_min", "-1"}, "-flow_min"},
      {{"-flow_eval", "2"}, "-flow_eval"},
      {{"-flow_small", "3"}, "-flow_small"},
      {{"-anneal", "91"}, "between 0 and 90"},
      {{"-anneal", "-5"}, "-anneal"},
      {{"-anneal"}, "-anneal"},
      {{"-anneal_max", "-1"}, "must not be negative"},
      {{"-anneal_walk", "0"}, "between 1 and 1000000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(join(c.words));
    Parsed p;
    parse(p, c.words);
    EXPECT_EQ(p.cl.exitStatus, 2);
    // The usage goes to the output stream and the one-line complaint to the error stream, so a
    // script can separate them.
    EXPECT_EQ(p.out, std::string(kUsage) + "\n");
    // An assertion, since the next check subtracts 1 from the size, which would wrap round on an
    // empty message.
    ASSERT_FALSE(p.err.empty());
    // The first newline is also the last character, hence exactly one complete line.
    EXPECT_EQ(p.err.find('\n'), p.err.size() - 1) << "one line: " << p.err;
    EXPECT_NE(p.err.find(c.named), std::string::npos) << p.err;
  }
}

// Values beyond the range of int are called out of range with the admitted range;
// words with control bytes are quoted escaped, and long ones cut.
TEST(CommandLine, MessagesNameTheFaultAndQuoteTheWordSafely) {
  const std::string longWord(100000, 'z');
  struct Case {
    std::vector<std::string> words;
    std::string err;
  };
  // The limits quoted are those of the option, not just of int: -sep_runs starts at 1 and -threads
  // ends at 1024, even where the word does not fit an int. A backslash is doubled in the quotes,
  // so that an escaped control byte cannot be confused with the same characters typed by the user.
  const std::vector<Case> cases = {
      {{"-runs", "2147483648"}, "option -runs: '2147483648' out of range -2147483648..2147483647"},
      {{"-s", "-2147483649"}, "option -s: '-2147483649' out of range -2147483648..2147483647"},
      {{"-sep_runs", "99999999999"}, "option -sep_runs: '99999999999' out of range 1..2147483647"},
      {{"-threads", "99999999999"}, "option -threads: '99999999999' out of range 0..1024"},
      {{"-ratios", "5", "-99999999999"}, "option -ratios: '-99999999999' out of range 1..99"},
      {{"-time", "4\x1b[2J"}, "option -time: '4\\x1b[2J' is not a number"},
      {{"-runs", "4\x1b[2J"}, "option -runs: '4\\x1b[2J' is not a whole decimal number"},
      {{"-tr\tace"}, "unknown option '-tr\\x09ace'"},
      {{"back\\slash"}, "unknown option 'back\\\\slash'"},
      {{longWord}, "unknown option '" + std::string(40, 'z') + "...'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(join(c.words));
    Parsed p;
    parse(p, c.words);
    EXPECT_EQ(p.cl.exitStatus, 2);
    EXPECT_EQ(p.err, "ranvik: " + c.err + "\n");
  }
  Parsed p;
  // Both ends of the range of int are still valid numbers; the first rows above are one step
  // beyond them.
  parse(p, {"-runs", "2147483647", "-s", "-2147483648"});
  EXPECT_EQ(p.cl.exitStatus, -1);
  EXPECT_EQ(p.cl.settings.budget.nb_runs, 2147483647);
}

// --help and --help-all print their listing on out and end with status 0 before
// reading the words after them; --help lists the options of the usage text.
TEST(CommandLine, HelpListsTheOptions) {
  const std::vector<std::pair<const char*, std::string>> words = {
      {"--help", helpText}, {"-help", helpText}, {"-h", helpText}, {"--help-all", helpListing(true)}};
  for (const auto& [word, listing] : words) {
    SCOPED_TRACE(word);
    Parsed p;
    // The word -bogus behind the help option would give status 2 if it were read, so status 0
    // shows that the parse stops at the help. The valid -runs before it does not get in the way.
    parse(p, {"-runs", "5", word, "-bogus"});
    EXPECT_EQ(p.cl.exitStatus, 0);
    EXPECT_EQ(p.out, listing);
    EXPECT_EQ(p.err, "");
  }
  EXPECT_EQ(helpText, helpListing(false));
  // The blank in "-s " is needed: without it the rows of -separe or -save_solution would satisfy
  // the search. The newline and two spaces in front tie the match to the start of a row and not to
  // a mention inside a description.
  for (const char* option : {"-file", "-time", "-runs", "-s ", "-separe", "-greedy", "-hybrid", "-auto", "-trace",
                             "-save_solution", "-no_solution", "-no_improve", "-no_pullup", "-no_swaps", "-sep_runs",
                             "-max_time_sep", "-flushes", "-per_choice_AB", "-per_chrand_C", "-ratios", "-threshold",
                             "-eval", "-tree_height_eval", "-threads", "-progress", "--help", "--help-all"})
    EXPECT_NE(helpText.find("\n  " + std::string(option)), std::string::npos) << option;
}

// The row of an option in the listings: its names and its argument, then the help.
std::string rowHead(const OptionSpec& o) {
  // Rebuilds the start of a listing row: two spaces, up to three names joined by ", " with a null
  // ending them early, then the argument if there is one. The closing space keeps a head from
  // matching a row whose name merely continues it, as -s would match -separe.
  std::string head = "  ";
  for (int k = 0; k < 3 && o.names[k] != nullptr; k++) head += std::string(k > 0 ? ", " : "") + o.names[k];
  if (*o.shown != '\0') head += std::string(" ") + o.shown;
  return head + " ";
}

// How often a line of the listing begins with text.
int linesStartingWith(const std::string& listing, const std::string& text) {
  int count = 0;
  // Steps from line start to line start: for "a\nb\n" at is 0, then 2, then 4, which is the size
  // and ends the loop.
  for (size_t at = 0; at < listing.size(); at = listing.find('\n', at) + 1) {
    if (listing.compare(at, text.size(), text) == 0) count++;
    // Needed for a last line without a newline: find would return npos, and npos + 1 is 0, so the
    // loop would start over from the beginning and never end.
    if (listing.find('\n', at) == std::string::npos) break;
  }
  return count;
}

// The table drives the parser and the listings: every name of every entry parses
// with an argument it admits, no two entries share a name, --help-all has one
// row per entry and --help one per entry outside ablation.
TEST_F(CommandLineFiles, OptionTableAndParserAgree) {
  // The parser opens the file of -file while parsing, so a readable one has to exist or the row
  // would end with status 1.
  const std::string graph = dir + "/g.gr";
  writeFile(graph, "p tdp 1 0\n");
  // A valid argument of each option that takes a word.
  const std::vector<std::pair<std::string, std::string>> wordArguments = {
      {"-file", graph},     {"-save_solution", dir + "/s.sol"}, {"-format", "gr"},
      {"-save_order", dir + "/o.txt"}, {"-save_dot", dir + "/d.txt"}, {"-init", "t"}};
  const std::string all = helpListing(true);
  std::vector<std::string> names;
  for (const OptionSpec& o : optionTable()) {
    const std::string name = o.names[0];
    SCOPED_TRACE(name);
    std::vector<std::string> args;
    switch (o.argument) {
      case OptionArgument::none: break;
      case OptionArgument::word: {
        auto it = std::find_if(wordArguments.begin(), wordArguments.end(),
                               [&](const auto& a) { return a.first == name; });
        // A new option that takes a word needs an entry in wordArguments; this stops the test with
        // its name when it is absent.
        ASSERT_NE(it, wordArguments.end()) << "no valid argument known for " << name;
        args.push_back(it->second);
        break;
      }
      case OptionArgument::integer:
        // Takes 1 where the range admits it and otherwise the end of the range nearest to 1, so
        // the value is valid for any range.
        args.push_back(std::to_string(std::clamp(1, o.range[0].lo, o.range[0].hi)));
        break;
      case OptionArgument::decimal: args.push_back("1.5"); break;
      case OptionArgument::twoIntegers:
        // For -ratios this gives 1 1, which is admitted because the smallest side may equal the
        // largest.
        args.push_back(std::to_string(std::clamp(1, o.range[0].lo, o.range[0].hi)));
        args.push_back(std::to_string(std::clamp(1, o.range[1].lo, o.range[1].hi)));
        break;
    }
    // Runs over the aliases too, each with the same arguments, and collects them for the search
    // for duplicates after the loop.
    for (int k = 0; k < 3 && o.names[k] != nullptr; k++) {
      names.push_back(o.names[k]);
      std::vector<std::string> words = {o.names[k]};
      words.insert(words.end(), args.begin(), args.end());
      SCOPED_TRACE(join(words));
      Parsed p;
      parse(p, words);
      // The conditional applies to the whole "or": options whose first name begins with --help,
      // and --version, end the program with 0, the others let it go on. As name is the first name
      // of the entry, the aliases are judged alike.
      EXPECT_EQ(p.cl.exitStatus, name.rfind("--help", 0) == 0 || name == "--version" ? 0 : -1);
      EXPECT_EQ(p.err, "");
    }
    EXPECT_EQ(linesStartingWith(all, rowHead(o)), 1);
    EXPECT_EQ(linesStartingWith(helpText, rowHead(o)), o.group == OptionGroup::ablation ? 0 : 1);
    EXPECT_NE(o.help[0], '\0');
  }
  // Sorting brings equal names side by side, where adjacent_find can see them; it compares
  // neighbours only.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end()) << "two entries share a name";
  // The rows were each found once above; the equal count adds that the listing has no option row
  // without an entry in the table.
  EXPECT_EQ(linesStartingWith(all, "  -"), static_cast<int>(optionTable().size()));
}

// --help lists every group but ablation and ends with a line naming --help-all,
// which lists every group; each group fits one screen of 24 lines, 100 columns.
TEST(CommandLine, ListingsShowTheGroups) {
  const std::vector<std::string> titles = {"Input and output:", "Time and runs:", "Methods:", "Tuning:"};
  const std::string ablation = "Ablation (";
  const std::string all = helpListing(true);
  for (const std::string& title : titles) {
    EXPECT_EQ(linesStartingWith(helpText, title), 1) << title;
    EXPECT_EQ(linesStartingWith(all, title), 1) << title;
  }
  EXPECT_EQ(linesStartingWith(helpText, ablation), 0);
  EXPECT_EQ(linesStartingWith(all, ablation), 1);
  // Starting the search two characters before the end passes over the final newline, so the
  // newline found is the one before the last line, and the character after it is where that line
  // starts.
  const size_t lastLine = helpText.rfind('\n', helpText.size() - 2) + 1;
  EXPECT_NE(helpText.find("--help-all", lastLine), std::string::npos) << helpText.substr(lastLine);
  // Groups are separated by an empty line.
  size_t at = all.find("\n\n");
  // What stands before the first empty line is not a group and is not measured. From here on, at
  // points to the empty line in front of the next group.
  ASSERT_NE(at, std::string::npos);
  while (at < all.size()) {
    size_t end = all.find("\n\n", at + 2);
    if (end == std::string::npos) end = all.size();
    // The group starts behind the two newlines and ends before the next pair, or at the end of the
    // listing. Setting at to end afterwards makes that pair the start of the next round.
    const std::string group = all.substr(at + 2, end - at - 2);
    SCOPED_TRACE(group.substr(0, group.find('\n')));
    int lines = 0;
    // Counts lines whether or not the last has its newline: e then becomes the size and b one
    // more, which ends the loop. The title is counted among the 24 lines.
    for (size_t b = 0; b < group.size(); lines++) {
      size_t e = group.find('\n', b);
      if (e == std::string::npos) e = group.size();
      EXPECT_LE(e - b, 100u) << group.substr(b, e - b);
      b = e + 1;
    }
    EXPECT_LE(lines, 24);
    at = end;
  }
}

// The defaults the listings show are the defaults: an option given its shown
// default leaves the settings as they were. Each ablation switch changes them.
TEST(CommandLine, ShownDefaultsAreTheDefaults) {
  Parsed none;
  parse(none, {});
  int checked = 0;
  for (const OptionSpec& o : optionTable()) {
    SCOPED_TRACE(o.names[0]);
    Parsed p;
    if (o.group == OptionGroup::ablation) {
      // Ablation options are plain switches, so there is no default to give back. They are checked
      // the other way round: naming one has to change the settings, or it would switch nothing.
      ASSERT_EQ(o.argument, OptionArgument::none);
      parse(p, {o.names[0]});
      EXPECT_FALSE(p.cl.settings == none.cl.settings);
      continue;
    }
    const std::string shown = shownDefault(o);
    // Only defaults that start with a digit can be given back as arguments. A word, a negative
    // number or an empty default is passed over.
    if (shown.empty() || !std::isdigit(static_cast<unsigned char>(shown[0]))) continue;
    std::vector<std::string> words = {o.names[0]};
    // Splits at blanks, so a default of two numbers such as "5 55" becomes two words for the
    // option that takes two.
    std::istringstream values(shown);
    for (std::string v; values >> v;) words.push_back(v);
    // Three words are the option and two integers, two the option and one value; a default that
    // splits into another number of words is a phrase such as a number followed by an explanation.
    if (words.size() != (o.argument == OptionArgument::twoIntegers ? 3u : 2u)) continue;  // a default in words
    parse(p, words);
    EXPECT_EQ(p.cl.exitStatus, -1);
    Settings got = p.cl.settings;
    got.budget.countWork = false;  // a run budget given, even the default one, counts work
    EXPECT_TRUE(got == none.cl.settings) << join(words);
    checked++;
  }
  // Many entries are skipped above, so without a lower bound the test would pass even if no
  // default had been compared.
  EXPECT_GT(checked, 10);
}

// The defaults in the option tables of the README (the main options) and
// docs/options.md (every option) are the ones the listings show.
TEST(CommandLine, DocumentedDefaultsAreTheShownOnes) {
  // Each document comes with the least number of defaults that must be compared. If the layout of
  // its table changed and no row matched any more, the test would fail instead of passing with
  // nothing done.
  for (const auto& [doc, least] : {std::pair{"/README.md", 5}, std::pair{"/docs/options.md", 20}}) {
    SCOPED_TRACE(doc);
    std::ifstream in(std::string(RANVIK_SOURCE_DIR) + doc);
    ASSERT_TRUE(in);
    int compared = 0;
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("| `-", 0) != 0) continue;
      // The name starts behind "| `" at position 3 and runs to the first blank or backtick: from
      // "| `-runs <n>` | ..." it takes -runs.
      const std::string name = line.substr(3, line.find_first_of(" `", 3) - 3);
      // The first " | " closes the name cell, as the bar that opens the line has no blank before
      // it. If it is not found, the next search starts at a wrapped position, which does no harm
      // because both results are tested before they are used.
      const size_t cell = line.find(" | ");
      const size_t cellEnd = line.find(" | ", cell + 3);
      if (cell == std::string::npos || cellEnd == std::string::npos) continue;
      std::string shown = line.substr(cell + 3, cellEnd - cell - 3);
      std::erase(shown, '`');
      // A row whose option has no shown default is not compared here; the test of the whole
      // options document covers those.
      for (const OptionSpec& o : optionTable())
        if (name == o.names[0] && !shownDefault(o).empty()) {
          EXPECT_EQ(shown, shownDefault(o)) << name;
          compared++;
        }
    }
    EXPECT_GE(compared, least);
  }
}

// Each row of the settings names the fields it writes: with those copied back
// from a default-made Settings, what the row wrote is undone. The library's
// setOption and the parser write the same for the same words, and the program's
// own rows are refused by name.
TEST(CommandLine, RowsWriteTheFieldsTheyNameAndTheLibraryWritesTheSame) {
  const Settings defaults;
  for (const OptionSpec& o : optionTable()) {
    SCOPED_TRACE(o.names[0]);
    // setOption takes names without their dashes, so one or two leading ones are cut off: "-runs"
    // becomes "runs".
    const std::string name = std::string(o.names[0]).substr(std::string(o.names[0]).find_first_not_of('-'));
    Settings set;
    if (programOnly(o)) {
      EXPECT_EQ(o.group, OptionGroup::inputOutput);
      // The refusal is in the returned text, and set must stay untouched. The empty value does not
      // matter, because the name alone decides.
      EXPECT_NE(setOption(set, name, "").find("belongs to the program ranvik"), std::string::npos);
      EXPECT_TRUE(set == defaults);
      continue;
    }
    EXPECT_NE(o.group, OptionGroup::inputOutput);
    std::vector<std::string> args;
    switch (o.argument) {
      // 7, and 9 as the second number, are moved into the range of the option where needed. They
      // are in rising order, which -ratios requires.
      case OptionArgument::integer: args = {std::to_string(std::clamp(7, o.range[0].lo, o.range[0].hi))}; break;
      case OptionArgument::twoIntegers:
        args = {std::to_string(std::clamp(7, o.range[0].lo, o.range[0].hi)),
                std::to_string(std::clamp(9, o.range[1].lo, o.range[1].hi))};
        break;
      case OptionArgument::decimal: args = {"1.25"}; break;
      default: break;
    }
    std::string value;
    for (const std::string& a : args) value += (value.empty() ? "" : " ") + a;
    // An empty text means success. The assertion keeps the comparison with the parser from running
    // on settings that were not written.
    ASSERT_EQ(setOption(set, name, value), "");
    std::vector<std::string> words = {o.names[0]};
    words.insert(words.end(), args.begin(), args.end());
    Parsed p;
    parse(p, words);
    p.cl.settings.budget.seed = defaults.budget.seed;  // the parse's default seed is its own
    if (name == "s") p.cl.settings.budget.seed = set.budget.seed;
    EXPECT_TRUE(p.cl.settings == set) << join(words);
    // Copies back just the fields the row declares. A field that setOption wrote but the row
    // leaves out keeps its new value and makes the comparison after the loop fail, so a new option
    // has to list what it writes.
    for (const SettingsField& f : o.sets)
      if (f.bound()) f.copy(set, defaults);
    EXPECT_TRUE(set == defaults) << "a field written that the row does not name";
  }
}

// The cells of the table rows of a document that begin with an option ("| `-x
// ...` | a | b |"), the first row of each option by its name, with the section
// ("## Title") it is in as the last cell.
std::map<std::string, std::vector<std::string>> documentRows(const std::string& doc) {
  std::ifstream in(std::string(RANVIK_SOURCE_DIR) + doc);
  // Only recorded, not fatal: an assertion that returns cannot be used in a function with a
  // result. The rows are then empty and the callers fail on them.
  EXPECT_TRUE(in) << doc;
  std::map<std::string, std::vector<std::string>> rows;
  std::string section;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("## ", 0) == 0) section = line.substr(3);
    if (line.rfind("| `-", 0) != 0 || line.size() < 4) continue;
    std::vector<std::string> cells;
    // Relies on the row ending in exactly " |"; with blanks after it the last cell would come out
    // wrong.
    const std::string body = line.substr(2, line.size() - 4);  // without "| " and " |"
    // Cuts at " | ", the last cell running to the end of body. A row with four columns thus gives
    // four cells, and the section appended below makes five.
    for (size_t at = 0;;) {
      const size_t end = body.find(" | ", at);
      cells.push_back(body.substr(at, end == std::string::npos ? std::string::npos : end - at));
      if (end == std::string::npos) break;
      at = end + 3;
    }
    cells.push_back(section);
    // The first cell opens with a backtick, so the name runs from position 1 to the blank or
    // backtick after it. From "`-runs <n>`" it takes five characters, -runs.
    const std::string name = cells[0].substr(1, cells[0].find_first_of(" `", 1) - 1);
    // emplace does not replace an entry, so when an option appears in a second table its first row
    // is the one that counts.
    rows.emplace(name, cells);
  }
  return rows;
}

std::string withoutBackticks(std::string text) {
  std::erase(text, '`');
  return text;
}

// docs/options.md gives every option of --help-all, in its group's section, with
// the table's default (a switch of the settings on or off as a default-made
// Settings has it; an option of the program without one "none", "off" or "—")
// and values ("—" for none); the ablation switches, off by default, have a table
// of their own. The rows of the methods there and in the README begin with the
// listing's description.
TEST(CommandLine, OptionsDocumentAgreesWithTheTable) {
  const auto rows = documentRows("/docs/options.md");
  // Together with the search for each entry below, equal counts mean that the document has no row
  // for an option the table does not know.
  EXPECT_EQ(rows.size(), optionTable().size());
  for (const OptionSpec& o : optionTable()) {
    SCOPED_TRACE(o.names[0]);
    const auto row = rows.find(o.names[0]);
    ASSERT_NE(row, rows.end()) << "no row in docs/options.md";
    const std::vector<std::string>& cells = row->second;
    // Only the beginning has to agree, so a section title may go on after the name of the group.
    EXPECT_EQ(cells.back().rfind(groupName(o.group), 0), 0u) << "in the section " << cells.back();
    if (o.group == OptionGroup::ablation) {
      EXPECT_EQ(defaultWord(o), "off");
      continue;
    }
    // Name, default, values, description and the section; a row with a column too many or too few
    // stops here, before the cells are read by position.
    ASSERT_EQ(cells.size(), 5u);
    const std::string shown = withoutBackticks(cells[1]);
    if (programOnly(o) && shownDefault(o).empty())
      EXPECT_TRUE(shown == "none" || shown == "off" || shown == "—") << shown;
    else
      EXPECT_EQ(shown, defaultWord(o).empty() ? "—" : defaultWord(o));
    EXPECT_EQ(withoutBackticks(cells[2]), valuesText(o).empty() ? "—" : valuesText(o));
  }
  const auto readme = documentRows("/README.md");
  for (const char* method : {"-hybrid", "-separe", "-greedy"}) {
    SCOPED_TRACE(method);
    // The search takes the name without its dash, which method + 1 skips. The copy in help is
    // altered below for the second document.
    std::string help = findOptionNamed(method + 1)->help;
    EXPECT_EQ(withoutBackticks(readme.at(method)[2]).rfind(help, 0), 0u) << readme.at(method)[2];
    // The README starts the description as the listing does, docs/options.md with a capital, so
    // the first letter is raised between the two checks. The description is column 2 in the README
    // but column 3 in the other, which has a values column before it.
    help[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(help[0])));
    EXPECT_EQ(withoutBackticks(rows.at(method)[3]).rfind(help, 0), 0u) << rows.at(method)[3];
  }
}

// -save_solution - names standard output: nothing is opened or closed, and it is
// never taken for the input, whatever the input is.
TEST(CommandLine, SolutionToStandardOutput) {
  // The second line replaces an opened file by standard output, the third names standard output
  // twice: a repetition is no conflict of an output with itself.
  const std::vector<std::vector<std::string>> lines = {
      {"-save_solution", "-"},
      {"-save_solution", "/dev/null", "-save_solution", "-"},
      {"-save_solution", "-", "-save_solution", "-"},
  };
  for (const auto& words : lines) {
    SCOPED_TRACE(join(words));
    Parsed p;
    parse(p, words);
    EXPECT_EQ(p.cl.exitStatus, -1);
    EXPECT_EQ(p.err, "");
    EXPECT_TRUE(p.cl.solutionToStdout);
    EXPECT_EQ(p.cl.fileSolution, stdout);
    EXPECT_TRUE(p.cl.printSolution);
  }
  // A later file replaces standard output without closing it.
  Parsed p;
  parse(p, {"-save_solution", "-", "-save_solution", "/dev/null"});
  EXPECT_EQ(p.cl.exitStatus, -1);
  EXPECT_FALSE(p.cl.solutionToStdout);
  ASSERT_NE(p.cl.fileSolution, nullptr);
  EXPECT_NE(p.cl.fileSolution, stdout);
  // Flushing succeeds only while stdout is open, so this would reveal that the replacement had
  // closed it.
  EXPECT_NE(std::fflush(stdout), EOF);
}

TEST_F(CommandLineFiles, UnreadableInputFile) {
  const std::string name = dir + "/absent.gr";
  Parsed p;
  parse(p, {"-runs", "3", "-file", name, "-trace"});
  EXPECT_EQ(p.cl.exitStatus, 1);
  EXPECT_EQ(p.out, "unable to open file " + name + "\n" + kUsage + "\n");
  EXPECT_EQ(p.cl.input, nullptr);
  EXPECT_FALSE(p.cl.trace);  // nothing after the fault is read
}

TEST_F(CommandLineFiles, UnwritableSolutionFile) {
  const std::string name = dir + "/no/such/dir/sol.txt";
  Parsed p;
  parse(p, {"-save_solution", name});
  EXPECT_EQ(p.cl.exitStatus, 1);
  EXPECT_EQ(p.out, "Output abandoned :: unable to open file " + name + "\n" + kUsage + "\n");
  EXPECT_EQ(p.cl.fileSolution, nullptr);
}

// The solution file is opened at once (created if missing) but keeps its content:
// main empties it only after the graph has been read.
TEST_F(CommandLineFiles, SolutionFileIsOpenedAtOnceButNotEmptied) {
  const std::string sol = dir + "/sol.txt";
  {
    // The inner block ends the life of p, whose destructor closes the solution file, before the
    // content is read back.
    Parsed p;
    parse(p, {"-save_solution", sol});
    EXPECT_EQ(p.cl.exitStatus, -1);
    EXPECT_TRUE(p.cl.printSolution);
    EXPECT_EQ(p.cl.solution_name, sol);
    ASSERT_NE(p.cl.fileSolution, nullptr);
  }
  EXPECT_EQ(readFile(sol), "");  // created
  // In each line the file is already open when the rest is read, be it a valid -no_solution, an
  // unknown option, a bad number or an input that is absent. None of these may cost the user the
  // previous solution.
  const std::vector<std::vector<std::string>> lines = {
      {"-save_solution", sol, "-no_solution"},
      {"-save_solution", sol, "-bogus"},
      {"-save_solution", sol, "-runs", "x"},
      {"-save_solution", sol, "-file", dir + "/absent.gr"},
  };
  for (const auto& words : lines) {
    SCOPED_TRACE(join(words));
    writeFile(sol, "old content\n");
    {
      Parsed p;
      parse(p, words);
    }
    EXPECT_EQ(readFile(sol), "old content\n");
  }
}

// A solution file that is the input would be emptied before the graph is read:
// refused, whatever the name, the link or the order of the options.
TEST_F(CommandLineFiles, SolutionFileThatIsTheInputIsRefused) {
  const std::string g = dir + "/g.gr", hard = dir + "/hard.gr", soft = dir + "/soft.gr";
  writeFile(g, "p tdp 1 0\n");
  // The hard link, the symbolic link and the name with "./" all reach one file under different
  // names, so comparing the names as text would not be enough to refuse these lines.
  ASSERT_EQ(link(g.c_str(), hard.c_str()), 0);
  ASSERT_EQ(symlink(g.c_str(), soft.c_str()), 0);
  const std::vector<std::vector<std::string>> lines = {
      {"-file", g, "-save_solution", g},
      {"-save_solution", g, "-file", g},
      {"-file", g, "-save_solution", hard},
      {"-file", soft, "-save_solution", g},
      {"-file", g, "-save_solution", dir + "/./g.gr"},
  };
  for (const auto& words : lines) {
    SCOPED_TRACE(join(words));
    Parsed p;
    parse(p, words);
    EXPECT_EQ(p.cl.exitStatus, 1);
    EXPECT_EQ(p.out, "");
    // Words come as option, value, option, value. If -file is first, the solution's name is
    // words[3] and the input's words[1], otherwise the other way round. The message quotes both
    // names as the user typed them, not as resolved.
    EXPECT_EQ(p.err, "ranvik: refusing to write the solution to '" + words[words[0] == "-file" ? 3 : 1] +
                         "': it is the input file '" + words[words[0] == "-file" ? 1 : 3] + "'\n");
  }
  // The refusal must come before the file is emptied: after five attempts the graph is still
  // whole.
  EXPECT_EQ(readFile(g), "p tdp 1 0\n");
  // Another file of the same content is no conflict.
  writeFile(dir + "/other.gr", "p tdp 1 0\n");
  Parsed p;
  parse(p, {"-file", g, "-save_solution", dir + "/other.gr"});
  EXPECT_EQ(p.cl.exitStatus, -1);
}

// -save_order and -save_dot open their file at once, as -save_solution does:
// created if missing, a previous content kept (main empties it only when it
// writes a tree), an unwritable one refused before any run; - is standard
// output, and a later name replaces an earlier one.
TEST_F(CommandLineFiles, OrderAndDrawingFilesAreOpenedAtOnce) {
  // The two options differ only in name and in the members they fill, so the accessors let the
  // same checks run for both. Each must stay paired with its own flag, which also decides whether
  // Parsed closes the stream.
  struct Option {
    std::string name;
    std::function<std::FILE*(const CommandLine&)> file;
    std::function<bool(const CommandLine&)> toStdout;
  };
  const std::vector<Option> options = {
      {"-save_order", [](const CommandLine& cl) { return cl.fileOrder; },
       [](const CommandLine& cl) { return cl.orderToStdout; }},
      {"-save_dot", [](const CommandLine& cl) { return cl.fileDot; },
       [](const CommandLine& cl) { return cl.dotToStdout; }},
  };
  const std::string file = dir + "/out.txt", absent = dir + "/no/such/dir/out.txt";
  for (const Option& o : options) {
    SCOPED_TRACE(o.name);
    // The second option would otherwise find the file left by the first, and the check that it is
    // created would prove nothing.
    std::remove(file.c_str());
    {
      Parsed p;
      parse(p, {o.name, file});
      EXPECT_EQ(p.cl.exitStatus, -1);
      EXPECT_NE(o.file(p.cl), nullptr);
      EXPECT_FALSE(o.toStdout(p.cl));
    }
    EXPECT_EQ(readFile(file), "");  // created
    for (const auto& words : std::vector<std::vector<std::string>>{
             {o.name, file}, {o.name, file, "-bogus"}, {o.name, file, "-file", dir + "/absent.gr"}}) {
      SCOPED_TRACE(join(words));
      writeFile(file, "old content\n");
      {
        Parsed p;
        parse(p, words);
      }
      EXPECT_EQ(readFile(file), "old content\n");
    }
    {
      Parsed p;
      parse(p, {o.name, absent, "-trace"});
      EXPECT_EQ(p.cl.exitStatus, 1);
      // The fault is told twice, with the usage text on the output stream and as one line on the
      // error stream; -trace behind it is not read any more.
      EXPECT_EQ(p.out, "Output abandoned :: unable to open file " + absent + "\n" + kUsage + "\n");
      EXPECT_EQ(p.err, "ranvik: cannot open '" + absent + "' for writing\n");
      EXPECT_EQ(o.file(p.cl), nullptr);
      EXPECT_FALSE(p.cl.trace);
    }
    {
      Parsed p;
      parse(p, {o.name, file, o.name, "-"});
      EXPECT_EQ(p.cl.exitStatus, -1);
      EXPECT_EQ(o.file(p.cl), stdout);
      EXPECT_TRUE(o.toStdout(p.cl));
    }
    {
      Parsed p;
      parse(p, {o.name, "-", o.name, file});
      EXPECT_EQ(p.cl.exitStatus, -1);
      EXPECT_NE(o.file(p.cl), stdout);
      EXPECT_FALSE(o.toStdout(p.cl));
    }
  }
}

// An output that would destroy the input, another output or the tree of -init
// is refused before anything is written, with status 1 and one line naming both
// options and the file; the same files in uses that destroy nothing are not.
TEST_F(CommandLineFiles, OutputsThatWouldDestroyAFileAreRefused) {
  const std::string g = dir + "/g.gr", hard = dir + "/hard.gr", soft = dir + "/soft.gr";
  const std::string s = dir + "/s.sol", sHard = dir + "/s-hard.sol", t = dir + "/t.sol", o = dir + "/o.txt";
  // Two files under several names: g, hard and soft are the input, s and sHard the earlier tree.
  // The cases mix these names, so a conflict has to be found from the file and not from the
  // spelling.
  writeFile(g, "p tdp 1 0\n");
  ASSERT_EQ(link(g.c_str(), hard.c_str()), 0);
  ASSERT_EQ(symlink(g.c_str(), soft.c_str()), 0);
  writeFile(s, "1\n0\n");
  ASSERT_EQ(link(s.c_str(), sHard.c_str()), 0);
  struct Case {
    std::vector<std::string> words;
    std::string err;  // empty: accepted
  };
  const std::string order = "ranvik: refusing to write the ordering of -save_order to ";
  const std::string drawing = "ranvik: refusing to write the drawing of -save_dot to ";
  // Which output is refused depends on a fixed order, solution, ordering, drawing, and not on the
  // command line: with all three at "-", the ordering is refused on account of the solution though
  // the drawing was named first. Only the last name of an option counts, so "-save_order g
  // -save_order o" is accepted. The tree of -init may be overwritten by a new solution, but not
  // emptied when -no_solution comes last; before -save_solution it has no effect.
  const std::vector<Case> cases = {
      // The input.
      {{"-file", g, "-save_order", g}, order + "'" + g + "': it is the input file '" + g + "'\n"},
      {{"-save_dot", hard, "-file", g}, drawing + "'" + hard + "': it is the input file '" + g + "'\n"},
      {{"-file", soft, "-save_order", g, "-save_solution", s},
       order + "'" + g + "': it is the input file '" + soft + "'\n"},
      // Another output.
      {{"-file", g, "-save_solution", s, "-save_order", s},
       order + "'" + s + "': it is also the file of -save_solution '" + s + "'\n"},
      {{"-file", g, "-save_dot", sHard, "-save_solution", s, "-no_solution"},
       drawing + "'" + sHard + "': it is also the file of -save_solution '" + s + "'\n"},
      {{"-file", g, "-save_order", s, "-save_dot", s},
       drawing + "'" + s + "': it is also the file of -save_order '" + s + "'\n"},
      {{"-file", g, "-save_solution", "-", "-save_order", "-"},
       order + "'-': it is standard output, already taken by -save_solution '-'\n"},
      {{"-file", g, "-save_dot", "-", "-save_order", "-", "-save_solution", "-", "-no_solution"},
       order + "'-': it is standard output, already taken by -save_solution '-'\n"},
      {{"-file", g, "-save_dot", "-", "-save_order", "-"},
       drawing + "'-': it is standard output, already taken by -save_order '-'\n"},
      // The tree of -init.
      {{"-file", g, "-init", s, "-save_order", s}, order + "'" + s + "': it is the tree of -init '" + s + "'\n"},
      {{"-file", g, "-save_dot", sHard, "-init", s},
       drawing + "'" + sHard + "': it is the tree of -init '" + s + "'\n"},
      {{"-file", g, "-init", s, "-save_solution", sHard, "-no_solution"},
       "ranvik: refusing to empty '" + sHard + "' for -save_solution with -no_solution: it is the tree of -init '" +
           s + "'\n"},
      // Nothing is destroyed.
      {{"-file", g, "-init", s, "-save_solution", s}, ""},
      {{"-file", g, "-init", s, "-no_solution", "-save_solution", sHard}, ""},
      {{"-file", g, "-init", s, "-save_solution", t, "-no_solution", "-save_order", o}, ""},
      {{"-file", g, "-save_solution", s, "-no_solution"}, ""},
      {{"-file", g, "-save_solution", "-", "-save_order", o, "-save_dot", t}, ""},
      {{"-file", g, "-save_order", "-", "-save_solution", s}, ""},
      {{"-file", g, "-save_solution", "/dev/null", "-save_order", "/dev/null", "-save_dot", "/dev/null"}, ""},
      {{"-file", g, "-save_order", g, "-save_order", o}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(join(c.words));
    Parsed p;
    parse(p, c.words);
    // A row without an expected message must let the program go on; the others are refused with 1,
    // the status of file faults, not with the 2 of bad words.
    EXPECT_EQ(p.cl.exitStatus, c.err.empty() ? -1 : 1);
    EXPECT_EQ(p.out, "");
    EXPECT_EQ(p.err, c.err);
  }
  // Checked once after all the cases: the accepted ones too have opened s, and opening alone must
  // not change it.
  EXPECT_EQ(readFile(g), "p tdp 1 0\n");
  EXPECT_EQ(readFile(s), "1\n0\n");
}

// A solution file that is standard output itself (through /dev/stdout, its own
// name or a link) is written as with -save_solution -: otherwise the summary
// line and the tree, written through two streams, overwrite each other. A
// device that keeps no position (/dev/null) stays a file.
TEST_F(CommandLineFiles, SolutionFileThatIsStandardOutputIsStandardOutput) {
  const std::string out = dir + "/out.txt", hard = dir + "/hard.txt", other = dir + "/other.txt";
  struct Case {
    std::string stdoutFile;  // what standard output is redirected to
    std::string solution;
    bool toStdout;
  };
  writeFile(out, "");
  ASSERT_EQ(link(out.c_str(), hard.c_str()), 0);
  // The first row goes through /dev/stdout, the second through the file's own name, the third
  // through a hard link; all three reach the file behind descriptor 1. A different file stays
  // separate, and so does /dev/null even when standard output is /dev/null as well.
  const std::vector<Case> cases = {
      {out, "/dev/stdout", true}, {out, out, true},          {out, hard, true},
      {out, other, false},        {"/dev/null", "/dev/null", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stdoutFile + " / " + c.solution);
    // Text still in the buffer of stdout would otherwise be written after the redirection and land
    // in the file of the case.
    std::fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    ASSERT_GE(saved, 0);
    // Opened for appending, so a file used by several cases is not emptied. After dup2 descriptor
    // 1 refers to it on its own, and closing this stream does not end the redirection.
    std::FILE* redirected = std::fopen(c.stdoutFile.c_str(), "a");
    ASSERT_NE(redirected, nullptr);
    dup2(fileno(redirected), STDOUT_FILENO);
    std::fclose(redirected);
    Parsed p;
    parse(p, {"-save_solution", c.solution});
    // Standard output is put back before the first check, so that the messages of a failing one
    // reach the terminal and not the redirected file.
    dup2(saved, STDOUT_FILENO);
    close(saved);
    EXPECT_EQ(p.cl.exitStatus, -1);
    EXPECT_EQ(p.err, "");
    EXPECT_EQ(p.cl.solutionToStdout, c.toStdout);
    // The flag and the stream have to agree: if the stream were stdout with the flag unset, the
    // destructor of Parsed would close standard output for the tests that follow.
    EXPECT_EQ(p.cl.fileSolution == stdout, c.toStdout);
    EXPECT_TRUE(p.cl.printSolution);
  }
}

TEST_F(CommandLineFiles, LastFileWinsAndItsNameIsShortened) {
  ASSERT_EQ(mkdir((dir + "/sub").c_str(), 0700), 0);
  // Different contents show which of the two files the stream belongs to; comparing names alone
  // would not.
  writeFile(dir + "/first.gr", "first");
  writeFile(dir + "/sub/g.gr", "second");
  {
    Parsed p;
    parse(p, {"-file", dir + "/first.gr", "-file", dir + "/sub/g.gr"});
    EXPECT_EQ(p.cl.exitStatus, -1);
    ASSERT_NE(p.cl.input, nullptr);
    EXPECT_EQ(p.cl.file_name, dir + "/sub/g.gr");
    EXPECT_EQ(p.cl.last_name, "g.gr");
    char buf[16] = {};
    // Six bytes, the whole of "second", also mean that the parser has left the stream at its
    // beginning. The buffer is zeroed and one byte is held back, so it ends as a C string.
    EXPECT_EQ(std::fread(buf, 1, sizeof buf - 1, p.cl.input), 6u);
    EXPECT_STREQ(buf, "second");
  }
  {
    // A name without '/' stands whole.
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir((dir + "/sub").c_str()), 0);
    Parsed p;
    parse(p, {"-file", "g.gr"});
    // The current directory belongs to the whole process, so it is restored right after the parse,
    // before any further check and before the directory is removed at the end of the test.
    EXPECT_EQ(chdir(cwd), 0);
    EXPECT_EQ(p.cl.exitStatus, -1);
    EXPECT_EQ(p.cl.last_name, "g.gr");
  }
  {
    // A directory is a file that cannot be opened for reading.
    Parsed p;
    // The name ends in '/', and the message has to show it as given. Refusing it here keeps a
    // directory from being passed on as an input that fails later, during reading.
    parse(p, {"-file", dir + "/sub/"});
    EXPECT_EQ(p.cl.exitStatus, 1);
    EXPECT_EQ(p.cl.input, nullptr);
    EXPECT_EQ(p.out, "unable to open file " + dir + "/sub/\n" + kUsage + "\n");
  }
}

}  // namespace
