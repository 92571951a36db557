// Removed once the first context sources land.
