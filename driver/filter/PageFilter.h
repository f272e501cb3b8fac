#pragma once
// The CUPS filter of the series' queues: a PDF document (each page rendered by poppler at the device
// resolution) or a CUPS raster stream (1, 8 or 24 bits) is handed page by page to the driver core's renderer,
// which runs the rendering plug-in; its command stream is the filter's output. Each page reaches the core as
// one blit per ink region, top to bottom, so that the plug-in sees where the page really holds ink, on the
// printable area of the job's form (drawn smaller at the plug-in's factor for a reduction). The queue's
// printer is the spooler-layer printer of its name, or, for a queue made by CUPS's own tools, the model its
// PPD names with the driver's default device mode; a document whose pages drew nothing fails. CUPS's pdftopdf
// runs first (page ranges, number-up, scaling, orientation); the copies are the filter's, each a document of
// its own that ends with its job-end commands (the cut its device mode asks for).
//
// The output is written only when the whole job rendered: bad input (a truncated PDF, a raster stream with a
// wrong header) is told on stderr in CUPS's "ERROR: " form, fails the job and sends nothing.

#include <iosfwd>
#include <string>
#include <vector>

namespace filter {

struct FilterRequest {
    std::string queue; // the CUPS queue (PRINTER): the spooler-layer printer whose settings apply
    std::string user;  // the job's user, whose own settings apply; empty: the filter's own user
    std::string title;
    std::string options;                 // CUPS's option text
    int copies = 1;                      // copies of the whole document, each ending as a job ends
    std::string ppd;                     // PPD: the queue's PPD (its driver and default page size)
    std::string pluginName = "KbxVqUni"; // the rendering plug-in module in the driver folder's 3/
    int inputFd = 0;
};

// The result is 0 for a printed job, 1 for a failed one; output receives the command stream.
int runFilter(const FilterRequest& request, std::vector<unsigned char>& output, std::ostream& err);

} // namespace filter
