// Draws the frames the simulation's worker lays out, with WebGL 2: one vertex buffer a frame
// of 16-byte vertices (x, y in metres as floats; red, green, blue, alpha as bytes; a point
// size in CSS pixels), in four batches: fills (blended), lines, points, then the view's
// rectangles (blended) over them.
'use strict';

// A renderer for the canvas, or null when the browser has no WebGL 2.
function createRenderer(canvas) {
  const gl = canvas.getContext('webgl2', { alpha: false, depth: false, antialias: false,
                                           // the last frame stays readable, for screenshots and tests
                                           preserveDrawingBuffer: true });
  if (!gl) return null;

  const vertexSource = `#version 300 es
uniform vec4 u_view;
uniform float u_pointScale;
in vec2 a_position;
in vec4 a_color;
in float a_size;
out vec4 v_color;
void main()
{
    gl_Position = vec4(a_position * u_view.xy + u_view.zw, 0.0, 1.0);
    gl_PointSize = a_size * u_pointScale;
    v_color = a_color;
}
`;
  const fragmentSource = `#version 300 es
precision mediump float;
in vec4 v_color;
out vec4 fragColor;
void main()
{
    fragColor = v_color;
}
`;
  function compile(kind, source) {
    const shader = gl.createShader(kind);
    gl.shaderSource(shader, source);
    gl.compileShader(shader);
    if (!gl.getShaderParameter(shader, gl.COMPILE_STATUS) && !gl.isContextLost()) {
      console.error('shader: ' + gl.getShaderInfoLog(shader));
    }
    return shader;
  }
  const program = gl.createProgram();
  gl.attachShader(program, compile(gl.VERTEX_SHADER, vertexSource));
  gl.attachShader(program, compile(gl.FRAGMENT_SHADER, fragmentSource));
  gl.bindAttribLocation(program, 0, 'a_position');
  gl.bindAttribLocation(program, 1, 'a_color');
  gl.bindAttribLocation(program, 2, 'a_size');
  gl.linkProgram(program);
  const viewUniform = gl.getUniformLocation(program, 'u_view');
  const pointScaleUniform = gl.getUniformLocation(program, 'u_pointScale');

  const vertexArray = gl.createVertexArray();
  gl.bindVertexArray(vertexArray);
  const buffer = gl.createBuffer();
  gl.bindBuffer(gl.ARRAY_BUFFER, buffer);
  const stride = 16;
  gl.enableVertexAttribArray(0);
  gl.vertexAttribPointer(0, 2, gl.FLOAT, false, stride, 0);
  gl.enableVertexAttribArray(1);
  gl.vertexAttribPointer(1, 4, gl.UNSIGNED_BYTE, true, stride, 8);
  gl.enableVertexAttribArray(2);
  gl.vertexAttribPointer(2, 1, gl.FLOAT, false, stride, 12);

  // frame: { vertices (ArrayBuffer, the batches from its start), counts [fills, lines, points,
  // rectangles], view [4] };
  // pixelRatio: device pixels per CSS pixel, for the points' size.
  function draw(frame, pixelRatio) {
    const [fills, lines, points, rectangles] = frame.counts;
    gl.viewport(0, 0, gl.drawingBufferWidth, gl.drawingBufferHeight);
    gl.clearColor(0, 0, 0, 1);
    gl.clear(gl.COLOR_BUFFER_BIT);
    gl.useProgram(program);
    gl.uniform4f(viewUniform, frame.view[0], frame.view[1], frame.view[2], frame.view[3]);
    gl.uniform1f(pointScaleUniform, pixelRatio);
    gl.bindVertexArray(vertexArray);
    gl.bindBuffer(gl.ARRAY_BUFFER, buffer);
    // The buffer may hold more than this frame: the worker reuses it.
    const used = 16 * (fills + lines + points + rectangles);
    gl.bufferData(gl.ARRAY_BUFFER, new Uint8Array(frame.vertices, 0, used), gl.STREAM_DRAW);
    gl.enable(gl.BLEND);
    gl.blendFunc(gl.SRC_ALPHA, gl.ONE_MINUS_SRC_ALPHA);
    if (fills > 0) gl.drawArrays(gl.TRIANGLES, 0, fills);
    gl.disable(gl.BLEND);
    if (lines > 0) gl.drawArrays(gl.LINES, fills, lines);
    if (points > 0) gl.drawArrays(gl.POINTS, fills + lines, points);
    gl.enable(gl.BLEND);
    if (rectangles > 0) gl.drawArrays(gl.TRIANGLES, fills + lines + points, rectangles);
    gl.disable(gl.BLEND);
  }

  return { draw };
}
