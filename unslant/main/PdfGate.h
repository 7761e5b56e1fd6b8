// SPDX-License-Identifier: MIT
#pragma once

#include "RunFile.h"

#include <string_view>

namespace unslant {

// Whether Bytes, a file's first bytes, are a PDF's: its header ("%PDF-") within the first 1024
// bytes, where PDF readers look for it.
[[nodiscard]] bool StartsPdf(std::string_view Bytes);

// The PDF route behind a look at the input's first bytes: loaded (Route) only for a PDF file.
class TPdfGate : public TRoute {
public:
  explicit TPdfGate(TRouteSource Route) :
    FRoute(std::move(Route))
  {
  }

  [[nodiscard]] std::unique_ptr<TRouteInput> Open(const TToolArguments& Arguments,
                                                  const std::optional<TOutputType>& Type) override;

private:
  TRouteSource FRoute;
};

} // namespace unslant
