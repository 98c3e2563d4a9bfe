// libFuzzer entry for the reply parser: the first byte picks the command, the rest is the
// reply body; every body goes through the ordinary parser and the poll classification.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "../tests/null_sink.h"
#include "request/cmd_mgr.h"
#include "request/command_table.h"

using namespace skyapi;
using skyapi::testing::NullSink;

namespace {

// The table has eight entries, so a first byte of 10 gives index 10 % 8 = 2, which is kCmdLogout.
const int kCommands[] = {kCmdGetConfigV4, kCmdLogin, kCmdLogout, kCmdUserDetail,
                         kCmdGetVersion, kCmdQueryConfigV4, kCmdDelete, kCmdDirectTest};

}  // namespace

// The sink, environment and manager are static, so they are built on the first call and carry over
// from one input to the next.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static NullSink sink;
  static ApiEnvironment env;
  static CmdMgr mgr(env, sink);
  if (size == 0) return 0;
  const int command = kCommands[data[0] % (sizeof kCommands / sizeof kCommands[0])];
  // The copy is exactly size - 1 bytes long, so a memory checker can notice a parser that reads
  // past the reply's end.
  std::vector<char> body(reinterpret_cast<const char*>(data) + 1, reinterpret_cast<const char*>(data) + size);

  CmdContext context(&mgr);
  context.command = command;
  context.name = GetCommandMethod(command);
  context.result.state = 2;
  context.result.httpStatus = 200;
  // A one-byte input leaves no body and is passed as a null pointer with length 0.
  context.result.body = body.empty() ? nullptr : body.data();
  context.result.bodyLength = static_cast<uint32_t>(body.size());
  context.result.url = "http://h/intf.php";
  mgr.CheckReply(&context);
  // An error type outside these four stops the process, which libFuzzer records as a crash.
  if (context.errorType != kErrOk && context.errorType != kErrLogic && context.errorType != kErrLoginRefused &&
      context.errorType != kErrServerProtocol)
    __builtin_trap();

  CmdContext* poll = new CmdContext(&mgr);
  poll->command = kCmdPoll;
  poll->result = context.result;
  mgr.SetPollCmd(poll);
  mgr.ClassifyPollReply(poll);
  mgr.ReleasePollCmd();
  return 0;
}
