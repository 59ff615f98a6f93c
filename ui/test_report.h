#pragma once

class QIODevice;
class ReviewWindow;

// The page an engineer leaves with the customer: what the review window shows of its recording (heading,
// the settings read before the test, the summary, the four charts with their legend and the file's
// issues) as one A4 landscape PDF page, text as text and the charts as vectors. False when the device
// refused the bytes.
bool writeTestReport(ReviewWindow& window, QIODevice& out);
