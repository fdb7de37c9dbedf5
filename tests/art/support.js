// Shared fixtures for the scene tests: the scene with all its parts, and the
// tier layouts the scene computes.
'use strict';
const Art = require('../../web/assets/js/fortress-art.js');

const part = (name) => Art[name];
const L0 = Art.layout(0, false);
const L4 = Art.layout(4, false);

module.exports = { Art, part, L0, L4 };
