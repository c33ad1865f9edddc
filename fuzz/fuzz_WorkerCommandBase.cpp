#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "FuzzInput.h"
#include "RandomPage.h"
#include "workers/WorkerCommandBase.h"
#include "workers/WorkerFullOps.h"
#include "workers/WorkerMessages.h"

// A command through the worker's command base: a command that starts with a
// name gets exactly one answer, last, under that name, after its progress
// reports; one without a name gets none. A refused count of arguments is
// answered with the operation's failure values, and "find_edges" always
// answers one corner array (empty, or corners and their candidates).
//
// The first byte picks how the command is made: from CBOR, so that any
// message shape arrives, or piece by piece, so that well-formed pixel buffers
// and settings arrive often.

namespace {

const char* const PROBE = "probe";
const nlohmann::json PROBE_FAILURE = nlohmann::json::array({false});

// find_edges as the worker has it, beside an operation that reports its
// argument count as progress and fails on a text argument.
const WorkerCommandBase& worker() {
    static const std::unique_ptr<WorkerCommandBase> root = [] {
        auto made = std::make_unique<WorkerCommandBase>();
        WorkerFullOps::addFindEdges(*made, true);
        made->addOperation(
            PROBE, 0, 2, PROBE_FAILURE,
            [](const nlohmann::json& arguments, const WorkerCommandBase::Progress& progress) {
                for (const auto& argument : arguments) {
                    if (argument.is_string()) throw std::runtime_error("text");
                    progress(double(arguments.size()));
                }
                return nlohmann::json::array({arguments.size()});
            });
        return made;
    }();
    return *root;
}

// A message as text, whatever bytes its texts hold.
std::string shown(const nlohmann::json& message) {
    return message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

nlohmann::json randomArgument(FuzzInput& in) {
    switch (in.below(6)) {
        case 0:
            return PixelBuffer::fromBitmap(randomPage(in));
        case 1:
            return randomSettings(in);
        case 2:
            return in.text(16);
        case 3:
            return int(in.below(200)) - 100;
        case 4:
            return nullptr;
        default:
            return nlohmann::json::binary({in.byte(), in.byte(), in.byte(), in.byte()});
    }
}

nlohmann::json builtCommand(FuzzInput& in) {
    nlohmann::json arguments = nlohmann::json::array();
    const uint32_t kind = in.below(4);
    if (kind == 0) {
        // The worker's own form: the pixel buffer's three values, then settings.
        for (auto& value : PixelBuffer::fromBitmap(randomPage(in)))
            arguments.push_back(value);
        if (in.below(2) == 0) arguments.push_back(randomSettings(in));
    } else {
        for (uint32_t n = in.below(6); n > 0; --n) {
            const nlohmann::json argument = randomArgument(in);
            // A pixel buffer spreads over three arguments, as the worker is sent it.
            if (argument.is_array())
                for (const auto& value : argument)
                    arguments.push_back(value);
            else
                arguments.push_back(argument);
        }
    }
    const char* names[] = {WorkerFullOps::FIND_EDGES, WorkerFullOps::FIND_EDGES, PROBE, ""};
    const std::string name = kind == 3 ? in.text(12) : names[in.below(4)];
    return WorkerCommand::make(name, arguments);
}

void checkCorners(const nlohmann::json& values) {
    fuzzCheck(values.is_array() && values.size() == 1, "find_edges answered " + shown(values));
    std::vector<Point2D> points;
    try {
        points = CornerArray::toPoints(values[0]);
    } catch (const std::invalid_argument& bad) {
        fuzzFailure(std::string("find_edges answered no corner array: ") + bad.what());
    }
    fuzzCheck(points.empty() || points.size() >= 8, "corners without their candidates");
    for (const Point2D& p : points)
        fuzzCheck(std::isfinite(p.x) && std::isfinite(p.y), "a corner is not finite");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    FuzzInput in(data, size);
    nlohmann::json command;
    if (in.byte() % 2 == 0) {
        // Even without exceptions the reader throws for an array longer
        // than it can hold: not a message the worker could be sent.
        try {
            command = nlohmann::json::from_cbor(in.rest(), true, false);
        } catch (const nlohmann::json::exception&) {
            return 0;
        }
        if (command.is_discarded()) return 0;
    } else {
        command = builtCommand(in);
    }
    if (command.is_array() && command.size() > 4 && !boundedWork(command[4])) return 0;

    std::vector<nlohmann::json> sent;
    worker().dispatch(command, [&](nlohmann::json message) { sent.push_back(std::move(message)); });

    if (!command.is_array() || command.empty() || !command[0].is_string()) {
        fuzzCheck(sent.empty(), "a command without a name was answered");
        return 0;
    }
    const std::string name = command[0].get<std::string>();
    fuzzCheck(!sent.empty(), "\"" + name + "\" got no answer");
    for (std::size_t i = 0; i + 1 < sent.size(); ++i) {
        fuzzCheck(WorkerProgress::is(sent[i]), "\"" + name + "\" got two answers");
        fuzzCheck(sent[i].size() == 3 && sent[i][1] == name && sent[i][2].is_number(),
                  "a progress report not of its command: " + shown(sent[i]));
    }
    const nlohmann::json& answer = sent.back();
    fuzzCheck(
        !WorkerProgress::is(answer) && answer.is_array() && !answer.empty() && answer[0] == name,
        "\"" + name + "\" answered as " + shown(answer));
    const nlohmann::json values(answer.begin() + 1, answer.end());
    const std::size_t count = command.size() - 1;
    if (name == WorkerFullOps::FIND_EDGES) {
        if (count < 3 || count > 4)
            fuzzCheck(values == nlohmann::json::array({nlohmann::json::array()}),
                      "a refused find_edges was not answered \"no page\"");
        checkCorners(values);
    } else if (name == PROBE) {
        const bool fails = count > 2 || (count > 0 && command[1].is_string()) ||
                           (count > 1 && command[2].is_string());
        fuzzCheck(values == (fails ? PROBE_FAILURE : nlohmann::json::array({count})),
                  "probe answered " + shown(values));
    } else {
        fuzzCheck(values.empty(), "an unknown command answered values");
    }
    return 0;
}
