#include "platform/dataset/dataset.h"

namespace eventos::dataset {

DataSetError::DataSetError(const QString& message) : std::runtime_error(message.toStdString()) {}

}  // namespace eventos::dataset
